# Prints reference digits for random doubles, one per line:
#   bits(hex) shortest-digits point  n  n-digit-digits point
# Shortest digits come from repr (the shortest text that reads back), the
# n-digit form from "%.*e" (correctly rounded). Trailing zeros are removed and
# "point" is where the decimal point goes before the first digit.
import random
import struct
import sys
from decimal import Decimal


def digits_and_point(text):
    t = Decimal(text).as_tuple()
    digits = "".join(map(str, t.digits))
    point = len(digits) + t.exponent
    stripped = digits.rstrip("0")
    if not stripped:
        return "0", 1
    leading = len(digits) - len(digits.lstrip("0"))
    return stripped.lstrip("0"), point - leading


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    rng = random.Random(20240517)
    for i in range(count):
        while True:
            if i % 2:
                x = rng.random() * 10.0 ** rng.randint(-30, 30)
            else:
                x = struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64)))[0]
            if x == x and abs(x) != float("inf"):
                break
        x = abs(x)
        bits = struct.unpack("<Q", struct.pack("<d", x))[0]
        shortest, point = digits_and_point(repr(x))
        n = rng.randint(1, 20)
        rounded, rpoint = digits_and_point("%.*e" % (n - 1, x))
        print("%016x %s %d %d %s %d" % (bits, shortest, point, n, rounded, rpoint))


main()
