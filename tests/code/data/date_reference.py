# Prints reference results of the date built-ins for random dates in UTC,
# computed with Python's datetime and calendar modules. One case per line:
#   G value year month day hour minute second weekday day_of_year hour_of_year
#     minute_of_year second_of_year days_in_month leap_year
#   I unit value n result          (unit: year month week day hour minute second)
#   C year month day hour minute second result
#   S a b year month week day hour minute second     (the spans of a and b)
# A date-time value counts days since 1899-12-30; seconds come from it by
# truncation toward zero, and a value from seconds is (s + 0.5) / 86400 + 25569.
import calendar
import random
import sys
from datetime import datetime, timedelta

EPOCH = datetime(1970, 1, 1)


def seconds_of(value):
    return int((value - 25569) * 86400)


def value_of(seconds):
    return (seconds + 0.5) / 86400 + 25569


def moment(seconds):
    return EPOCH + timedelta(seconds=seconds)


def seconds_since_epoch(dt):
    delta = dt - EPOCH
    return delta.days * 86400 + delta.seconds


def inc(unit, dt, n):
    if unit in ("year", "month"):
        months = dt.year * 12 + (dt.month - 1) + (n * 12 if unit == "year" else n)
        year, month0 = divmod(months, 12)
        first = datetime(year, month0 + 1, 1, dt.hour, dt.minute, dt.second)
        return first + timedelta(days=dt.day - 1)
    step = {"week": timedelta(days=7), "day": timedelta(days=1), "hour": timedelta(hours=1),
            "minute": timedelta(minutes=1), "second": timedelta(seconds=1)}[unit]
    return dt + step * n


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    rng = random.Random(19700101)
    for _ in range(count):
        value = 25569 + rng.uniform(0, 365.25 * 1000)
        dt = moment(seconds_of(value))
        start = datetime(dt.year, 1, 1)
        second_of_year = seconds_since_epoch(dt) - seconds_since_epoch(start)
        print("G %r %d %d %d %d %d %d %d %d %d %d %d %d %d" % (
            value, dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second, (dt.isoweekday() % 7),
            dt.timetuple().tm_yday, second_of_year // 3600, second_of_year // 60, second_of_year,
            calendar.monthrange(dt.year, dt.month)[1], 1 if calendar.isleap(dt.year) else 0))
        for unit, limit in (("year", 40), ("month", 500), ("week", 2000), ("day", 10000),
                            ("hour", 100000), ("minute", 1000000), ("second", 100000000)):
            n = rng.randint(-limit, limit)
            moved = inc(unit, dt, n)
            if moved.year < 1970 or moved.year > 2999:
                continue
            print("I %s %r %d %r" % (unit, value, n, value_of(seconds_since_epoch(moved))))
        year, month, day = rng.randint(1970, 2900), rng.randint(1, 12), rng.randint(1, 31)
        hour, minute, second = rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59)
        composed = calendar.timegm((year, month, day, hour, minute, second, 0, 0, 0))
        print("C %d %d %d %d %d %d %r" % (year, month, day, hour, minute, second, value_of(composed)))
        other = value + rng.uniform(-5000, 5000)
        d = value - other
        print("S %r %r %r %r %r %r %r %r %r" % (
            value, other, abs(d * 0.0027378507871321013), abs(d * 0.03285420944558522),
            abs(d * 0.14285714285714285), max(value, other) - min(value, other), abs(d * 24), abs(d * 1440),
            abs(d * 86400)))


if __name__ == "__main__":
    main()
