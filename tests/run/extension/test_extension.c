/* A native library as a game would bring along: plain exports of every
   argument shape the runtime marshals, and a callback registration. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* No arguments and a fixed result, so a wrong answer here can only come from how the call or its
   real result is handled. */
double answer(void) { return 42.0; }
/* A plain sum is the same in either order, so add2(2, 3) and add2(3, 2) both give 5; a swapped
   pair shows only in weighted exports such as shape_rr_r. */
double add2(double a, double b) { return a + b; }

/* A string and a number in both orders: the string's length times it. */
double scale_text(const char* text, double factor) { return text ? (double)strlen(text) * factor : -1.0; }
/* The terminator is not counted: text_after(2.5, "abcd") is 4 * 2.5 = 10. An empty string gives 0,
   while a null one gives -1, which no factor of zero or more can produce from a real string. */
double text_after(double factor, const char* text) { return text ? (double)strlen(text) * factor : -1.0; }

/* The result points into storage owned by this function: the caller must not free it, and must
   copy the text if it is needed after the next call. */
const char* greet(const char* name) {
    /* Static, so that the pointer stays valid after the return; a second call overwrites the text
       of the first. */
    static char buffer[64];
    /* snprintf cuts what does not fit: of the 64 bytes, "hello " takes 6 and the terminator 1, so
       at most 57 bytes of the name survive. A null name is replaced first because %s must not be
       given a null pointer. */
    snprintf(buffer, sizeof buffer, "hello %s", name ? name : "(null)");
    return buffer;
}
/* A text result that is no string at all, which differs from an empty string; whoever calls it has
   to test the pointer before reading. */
const char* no_text(void) { return NULL; }

/* Each argument gets its own decimal place, so single digits can be read back from the result:
   sum5(1, 2, 3, 4, 5) is 54321, and swapping the first two gives 54312. */
double sum5(double a, double b, double c, double d, double e) { return a + 10 * b + 100 * c + 1000 * d + 10000 * e; }
/* Sixteen reals are more than the eight that x86-64 Linux passes in floating-point registers, so
   the rest arrive on the stack. */
double sum16(double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
             double a10, double a11, double a12, double a13, double a14, double a15, double a16) {
    /* Only the last argument is weighted, so that losing it stands out: sixteen ones give 15 +
       1000 = 1015, and 15 if a16 arrives as 0. A swap among the first fifteen does not change the
       sum; the reals functions below show that. */
    return a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10 + a11 + a12 + a13 + a14 + a15 + 1000 * a16;
}

/* These four types must match the functions behind the registered pointers exactly, since the
   casts in RegisterCallbacks hide any mismatch from the compiler. The pointer this one returns is
   ignored by post_value. */
typedef void* (*PostMap)(int map, int subtype);
/* Variadic: after the count comes a key, a real and a text for each entry, as post_value passes
   them. The compiler checks and converts nothing after the count. */
typedef int (*CreateMap)(int count, ...);
/* The prototype fixes the third argument as a double, so an integer given there is converted,
   unlike in CreateMap. */
typedef int (*AddReal)(int map, const char* key, double value);
typedef int (*AddText)(int map, const char* key, const char* value);

/* All four pointers are null until RegisterCallbacks runs. post_value tests only this one, so a
   non-null post has to come together with the other three. */
static PostMap s_post;
static CreateMap s_create;
static AddReal s_addReal;
static AddText s_addText;
/* Counts calls of RegisterCallbacks, so that registrations can tell none, one and repeated
   registration apart. */
static int s_registrations;

/* The order of the arguments is the contract: all are untyped, so two exchanged pointers would
   compile and fail only when called. A later call replaces the whole set. */
void RegisterCallbacks(void* post, void* create, void* addReal, void* addText) {
    /* Turning a void* into a function pointer is not covered by ISO C, but POSIX systems support
       it, as dlsym relies on it. */
    s_post = (PostMap)post;
    s_create = (CreateMap)create;
    s_addReal = (AddReal)addReal;
    s_addText = (AddText)addText;
    ++s_registrations;
}
/* The count is an int and becomes a double on return, because a numeric export hands back a real. */
double registrations(void) { return s_registrations; }

/* Posts a map {"value": value, "kind": "test", "extra": 7} to the
   asynchronous event 75. */
double post_value(double value) {
    /* Without a registration there is nothing to call, and -1 says so. */
    if (!s_post) return -1;
    /* The count 1 announces a single key, real and text group. value must already be a double
       here, and the null is cast because a bare NULL may be a plain integer, which a variadic call
       would not turn into a pointer. */
    int map = s_create(1, "value", value, (const char*)NULL);
    /* The other two entries are added one at a time, so that the text and the real form of adding
       are both exercised. */
    s_addText(map, "kind", "test");
    s_addReal(map, "extra", 7);
    /* Posting comes last, when the map holds all three entries; afterwards only its number is
       used. */
    s_post(map, 75);
    /* The map's number goes back as a real, so a caller can tell which map was posted. */
    return map;
}

/* Posts the map from a thread of the library's own, as a library's worker
   would. */
static void* PostOnThread(void* value) {
    *(double*)value = post_value(*(double*)value);
    /* The result has already been written over the input through the pointer, so the thread's own
       return value carries nothing. */
    return NULL;
}
/* value serves both ways: it goes in as the number to post and comes back as post_value's result,
   the map's number or -1 without callbacks. The caller waits until the callbacks have returned on
   the other thread. */
double post_from_thread(double value) {
    pthread_t thread;
    /* The thread gets the address of this call's own parameter, which is valid only while this
       function has not returned. -2 keeps a failed thread start apart from post_value's -1. */
    if (pthread_create(&thread, NULL, PostOnThread, &value) != 0) return -2;
    /* The join must come before value is read: it ensures the thread has finished writing, and
       keeps the parameter alive for as long as the thread uses it. */
    pthread_join(thread, NULL);
    return value;
}

/* Initialisation and finalisation functions of an extension. */
static int s_inits;
/* The increment comes first, so the first call answers 1 and a second one 2; a repeated
   initialisation is visible in the result. */
double ext_init(void) { return ++s_inits; }
/* Reads the count without changing it, so asking does not disturb what ext_final writes. */
double init_count(void) { return s_inits; }
double ext_final(void) {
    /* Append mode keeps earlier lines, so two finalisations leave two lines. The name is relative
       and so lands in the process's current directory. */
    FILE* file = fopen("final.txt", "a");
    if (!file) return -1;
    /* Records how many initialisations came before: after one, the line reads "final after 1
       init". */
    fprintf(file, "final after %d init\n", s_inits);
    /* Closing flushes the buffered line, so it is in the file even if the process is ended
       abruptly afterwards. */
    fclose(file);
    return 0;
}

/* Runs a shell command: what any library a game brings can do. */
double run_command(const char* command) { return command ? system(command) : -1; }

/* One export per call shape: shape_<arguments>_<result>, an argument r
   (real) or s (string), the result r or t (text); reals<N>_<result> for N
   real arguments. Each weighs argument i by i + 1: a real by its value, a
   string by its length (-1000 for none), so a swapped or lost argument
   shows; a text result is that sum after a "t". */
static double Len(const char* text) { return text ? (double)strlen(text) : -1000.0; }
/* Text form of a sum for the exports ending in _t. They all share the one buffer, so each such
   call overwrites the text the previous one returned. */
static const char* AsText(double sum) {
    static char buffer[64];
    /* %g keeps six significant digits and drops trailing zeros: 30 becomes "t30" and 2.5 becomes
       "t2.5", but 1234567 would become "t1.23457e+06". Test values should keep the sum within six
       digits. */
    snprintf(buffer, sizeof buffer, "t%g", sum);
    return buffer;
}

/* The argument part of the name is empty, which leaves two underscores in a row. */
double shape__r(void) { return 0; }
/* The sum of no arguments is 0, so the text is "t0". */
const char* shape__t(void) { return AsText(0); }
double shape_r_r(double a0) { return 1 * a0; }
const char* shape_r_t(double a0) { return AsText(1 * a0); }
/* Length 0 and a missing string stay apart: "" gives 0, a null pointer -1000. */
double shape_s_r(const char* a0) { return 1 * Len(a0); }
const char* shape_s_t(const char* a0) { return AsText(1 * Len(a0)); }
/* shape_rr_r(2, 5) is 2 + 10 = 12; with the arguments swapped it would be 5 + 4 = 9. */
double shape_rr_r(double a0, double a1) { return 1 * a0 + 2 * a1; }
const char* shape_rr_t(double a0, double a1) { return AsText(1 * a0 + 2 * a1); }
/* shape_rs_r(2, "abc") is 2 + 2 * 3 = 8. On x86-64 Linux reals and pointers travel in separate
   register sets, so a mixed shape must count each kind on its own. */
double shape_rs_r(double a0, const char* a1) { return 1 * a0 + 2 * Len(a1); }
const char* shape_rs_t(double a0, const char* a1) { return AsText(1 * a0 + 2 * Len(a1)); }
double shape_sr_r(const char* a0, double a1) { return 1 * Len(a0) + 2 * a1; }
const char* shape_sr_t(const char* a0, double a1) { return AsText(1 * Len(a0) + 2 * a1); }
/* shape_ss_r("a", "abc") is 1 + 6 = 7, and 3 + 2 = 5 when swapped. A null second string gives 1 -
   2000 = -1999. */
double shape_ss_r(const char* a0, const char* a1) { return 1 * Len(a0) + 2 * Len(a1); }
const char* shape_ss_t(const char* a0, const char* a1) { return AsText(1 * Len(a0) + 2 * Len(a1)); }
/* shape_rrr_r(1, 2, 3) is 1 + 4 + 9 = 14; exchanging the last two gives 1 + 6 + 6 = 13. */
double shape_rrr_r(double a0, double a1, double a2) { return 1 * a0 + 2 * a1 + 3 * a2; }
const char* shape_rrr_t(double a0, double a1, double a2) { return AsText(1 * a0 + 2 * a1 + 3 * a2); }
double shape_rrs_r(double a0, double a1, const char* a2) { return 1 * a0 + 2 * a1 + 3 * Len(a2); }
const char* shape_rrs_t(double a0, double a1, const char* a2) { return AsText(1 * a0 + 2 * a1 + 3 * Len(a2)); }
double shape_rsr_r(double a0, const char* a1, double a2) { return 1 * a0 + 2 * Len(a1) + 3 * a2; }
const char* shape_rsr_t(double a0, const char* a1, double a2) { return AsText(1 * a0 + 2 * Len(a1) + 3 * a2); }
double shape_rss_r(double a0, const char* a1, const char* a2) { return 1 * a0 + 2 * Len(a1) + 3 * Len(a2); }
const char* shape_rss_t(double a0, const char* a1, const char* a2) {
    return AsText(1 * a0 + 2 * Len(a1) + 3 * Len(a2));
}
double shape_srr_r(const char* a0, double a1, double a2) { return 1 * Len(a0) + 2 * a1 + 3 * a2; }
const char* shape_srr_t(const char* a0, double a1, double a2) { return AsText(1 * Len(a0) + 2 * a1 + 3 * a2); }
double shape_srs_r(const char* a0, double a1, const char* a2) { return 1 * Len(a0) + 2 * a1 + 3 * Len(a2); }
const char* shape_srs_t(const char* a0, double a1, const char* a2) {
    return AsText(1 * Len(a0) + 2 * a1 + 3 * Len(a2));
}
double shape_ssr_r(const char* a0, const char* a1, double a2) { return 1 * Len(a0) + 2 * Len(a1) + 3 * a2; }
const char* shape_ssr_t(const char* a0, const char* a1, double a2) {
    return AsText(1 * Len(a0) + 2 * Len(a1) + 3 * a2);
}
/* The size of the negative part tells which string was lost: with "a", "bb" and "ccc" the sum is
   14, without the first it is -987, and without the third -2995. */
double shape_sss_r(const char* a0, const char* a1, const char* a2) { return 1 * Len(a0) + 2 * Len(a1) + 3 * Len(a2); }
const char* shape_sss_t(const char* a0, const char* a1, const char* a2) {
    return AsText(1 * Len(a0) + 2 * Len(a1) + 3 * Len(a2));
}
/* shape_rrrr_r(1, 2, 3, 4) is 1 + 4 + 9 + 16 = 30; exchanging the middle pair gives 29. */
double shape_rrrr_r(double a0, double a1, double a2, double a3) { return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3; }
const char* shape_rrrr_t(double a0, double a1, double a2, double a3) {
    return AsText(1 * a0 + 2 * a1 + 3 * a2 + 4 * a3);
}
double shape_rrrs_r(double a0, double a1, double a2, const char* a3) { return 1 * a0 + 2 * a1 + 3 * a2 + 4 * Len(a3); }
const char* shape_rrrs_t(double a0, double a1, double a2, const char* a3) {
    return AsText(1 * a0 + 2 * a1 + 3 * a2 + 4 * Len(a3));
}
double shape_rrsr_r(double a0, double a1, const char* a2, double a3) { return 1 * a0 + 2 * a1 + 3 * Len(a2) + 4 * a3; }
const char* shape_rrsr_t(double a0, double a1, const char* a2, double a3) {
    return AsText(1 * a0 + 2 * a1 + 3 * Len(a2) + 4 * a3);
}
double shape_rrss_r(double a0, double a1, const char* a2, const char* a3) {
    return 1 * a0 + 2 * a1 + 3 * Len(a2) + 4 * Len(a3);
}
const char* shape_rrss_t(double a0, double a1, const char* a2, const char* a3) {
    return AsText(1 * a0 + 2 * a1 + 3 * Len(a2) + 4 * Len(a3));
}
double shape_rsrr_r(double a0, const char* a1, double a2, double a3) { return 1 * a0 + 2 * Len(a1) + 3 * a2 + 4 * a3; }
const char* shape_rsrr_t(double a0, const char* a1, double a2, double a3) {
    return AsText(1 * a0 + 2 * Len(a1) + 3 * a2 + 4 * a3);
}
/* Alternating kinds: shape_rsrs_r(1, "ab", 3, "abcd") is 1 + 4 + 9 + 16 = 30, the same sum as the
   four reals 1 to 4 give. */
double shape_rsrs_r(double a0, const char* a1, double a2, const char* a3) {
    return 1 * a0 + 2 * Len(a1) + 3 * a2 + 4 * Len(a3);
}
const char* shape_rsrs_t(double a0, const char* a1, double a2, const char* a3) {
    return AsText(1 * a0 + 2 * Len(a1) + 3 * a2 + 4 * Len(a3));
}
double shape_rssr_r(double a0, const char* a1, const char* a2, double a3) {
    return 1 * a0 + 2 * Len(a1) + 3 * Len(a2) + 4 * a3;
}
const char* shape_rssr_t(double a0, const char* a1, const char* a2, double a3) {
    return AsText(1 * a0 + 2 * Len(a1) + 3 * Len(a2) + 4 * a3);
}
double shape_rsss_r(double a0, const char* a1, const char* a2, const char* a3) {
    return 1 * a0 + 2 * Len(a1) + 3 * Len(a2) + 4 * Len(a3);
}
const char* shape_rsss_t(double a0, const char* a1, const char* a2, const char* a3) {
    return AsText(1 * a0 + 2 * Len(a1) + 3 * Len(a2) + 4 * Len(a3));
}
double shape_srrr_r(const char* a0, double a1, double a2, double a3) { return 1 * Len(a0) + 2 * a1 + 3 * a2 + 4 * a3; }
const char* shape_srrr_t(const char* a0, double a1, double a2, double a3) {
    return AsText(1 * Len(a0) + 2 * a1 + 3 * a2 + 4 * a3);
}
double shape_srrs_r(const char* a0, double a1, double a2, const char* a3) {
    return 1 * Len(a0) + 2 * a1 + 3 * a2 + 4 * Len(a3);
}
const char* shape_srrs_t(const char* a0, double a1, double a2, const char* a3) {
    return AsText(1 * Len(a0) + 2 * a1 + 3 * a2 + 4 * Len(a3));
}
double shape_srsr_r(const char* a0, double a1, const char* a2, double a3) {
    return 1 * Len(a0) + 2 * a1 + 3 * Len(a2) + 4 * a3;
}
const char* shape_srsr_t(const char* a0, double a1, const char* a2, double a3) {
    return AsText(1 * Len(a0) + 2 * a1 + 3 * Len(a2) + 4 * a3);
}
double shape_srss_r(const char* a0, double a1, const char* a2, const char* a3) {
    return 1 * Len(a0) + 2 * a1 + 3 * Len(a2) + 4 * Len(a3);
}
const char* shape_srss_t(const char* a0, double a1, const char* a2, const char* a3) {
    return AsText(1 * Len(a0) + 2 * a1 + 3 * Len(a2) + 4 * Len(a3));
}
double shape_ssrr_r(const char* a0, const char* a1, double a2, double a3) {
    return 1 * Len(a0) + 2 * Len(a1) + 3 * a2 + 4 * a3;
}
const char* shape_ssrr_t(const char* a0, const char* a1, double a2, double a3) {
    return AsText(1 * Len(a0) + 2 * Len(a1) + 3 * a2 + 4 * a3);
}
double shape_ssrs_r(const char* a0, const char* a1, double a2, const char* a3) {
    return 1 * Len(a0) + 2 * Len(a1) + 3 * a2 + 4 * Len(a3);
}
const char* shape_ssrs_t(const char* a0, const char* a1, double a2, const char* a3) {
    return AsText(1 * Len(a0) + 2 * Len(a1) + 3 * a2 + 4 * Len(a3));
}
double shape_sssr_r(const char* a0, const char* a1, const char* a2, double a3) {
    return 1 * Len(a0) + 2 * Len(a1) + 3 * Len(a2) + 4 * a3;
}
const char* shape_sssr_t(const char* a0, const char* a1, const char* a2, double a3) {
    return AsText(1 * Len(a0) + 2 * Len(a1) + 3 * Len(a2) + 4 * a3);
}
double shape_ssss_r(const char* a0, const char* a1, const char* a2, const char* a3) {
    return 1 * Len(a0) + 2 * Len(a1) + 3 * Len(a2) + 4 * Len(a3);
}
/* Strings of lengths 1, 2, 3 and 4 give "t30"; if the last one is null the sum is 14 - 4000, so
   the text is "t-3986". */
const char* shape_ssss_t(const char* a0, const char* a1, const char* a2, const char* a3) {
    return AsText(1 * Len(a0) + 2 * Len(a1) + 3 * Len(a2) + 4 * Len(a3));
}
/* From five arguments on there are only reals. The values 1 to 5 give the sum of their squares,
   55. */
double reals5_r(
    double a0, double a1, double a2, double a3, double a4) {
    return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4;
}
const char* reals5_t(
    double a0, double a1, double a2, double a3, double a4) {
    return AsText(1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4);
}
double reals6_r(
    double a0, double a1, double a2, double a3, double a4, double a5) {
    return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5;
}
const char* reals6_t(
    double a0, double a1, double a2, double a3, double a4, double a5) {
    return AsText(1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5);
}
double reals7_r(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6) {
    return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6;
}
const char* reals7_t(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6) {
    return AsText(1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6);
}
/* Eight reals just fill the floating-point argument registers on x86-64 Linux; eight ones give 36. */
double reals8_r(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7) {
    return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7;
}
const char* reals8_t(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7) {
    return AsText(1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7);
}
/* The ninth real is the first to be passed on the stack there: nine ones give 45, and 36 if the
   last arrives as 0. */
double reals9_r(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8) {
    return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8;
}
const char* reals9_t(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8) {
    return AsText(1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8);
}
double reals10_r(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9) {
    return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9;
}
const char* reals10_t(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9) {
    return AsText(1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9);
}
double reals11_r(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
    double a10) {
    return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 + 11 * a10;
}
const char* reals11_t(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
    double a10) {
    return AsText(1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 +
           11 * a10);
}
double reals12_r(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
    double a10, double a11) {
    return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 + 11 * a10 +
           12 * a11;
}
const char* reals12_t(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
    double a10, double a11) {
    return AsText(1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 +
           11 * a10 + 12 * a11);
}
/* Thirteen ones give 91; a single argument arriving as 0 lowers that by its own weight, which
   names the one that was lost. */
double reals13_r(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
    double a10, double a11, double a12) {
    return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 + 11 * a10 +
           12 * a11 + 13 * a12;
}
const char* reals13_t(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
    double a10, double a11, double a12) {
    return AsText(1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 +
           11 * a10 + 12 * a11 + 13 * a12);
}
double reals14_r(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
    double a10, double a11, double a12, double a13) {
    return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 + 11 * a10 +
           12 * a11 + 13 * a12 + 14 * a13;
}
const char* reals14_t(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
    double a10, double a11, double a12, double a13) {
    return AsText(1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 +
           11 * a10 + 12 * a11 + 13 * a12 + 14 * a13);
}
double reals15_r(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
    double a10, double a11, double a12, double a13, double a14) {
    return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 + 11 * a10 +
           12 * a11 + 13 * a12 + 14 * a13 + 15 * a14;
}
const char* reals15_t(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
    double a10, double a11, double a12, double a13, double a14) {
    return AsText(1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 +
           11 * a10 + 12 * a11 + 13 * a12 + 14 * a13 + 15 * a14);
}
/* Unlike sum16, every position has its own weight here, so a swap of two different values shows
   anywhere in the list. Sixteen ones give 136, the values 1 to 16 give 1496. */
double reals16_r(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
    double a10, double a11, double a12, double a13, double a14, double a15) {
    return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 + 11 * a10 +
           12 * a11 + 13 * a12 + 14 * a13 + 15 * a14 + 16 * a15;
}
/* The values 1 to 16 give "t1496", well within the six digits AsText keeps. */
const char* reals16_t(
    double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
    double a10, double a11, double a12, double a13, double a14, double a15) {
    return AsText(1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 +
           11 * a10 + 12 * a11 + 13 * a12 + 14 * a13 + 15 * a14 + 16 * a15);
}

/* Allocates a block of the given size and keeps no pointer to it: a leak for
   the leak check of a sanitized run to report. Answers the size. */
double plant_leak(double size) {
    /* The pointer variable itself is volatile, so the compiler must carry out each store to it and
       cannot drop the final clearing as useless. The cast cuts a fraction off: 100.7 asks for 100
       bytes. */
    char* volatile block = malloc((size_t)size);
    if (!block) return -1;
    /* Writing the whole block makes it memory in real use. */
    memset(block, 0x5a, (size_t)size);
    /* Clearing comes last, after the final use: a leak checker treats a block as reachable while a
       pointer to it remains. */
    block = NULL;
    return size;
}

/* A call that never returns, as a built-in stuck for good would: only the
   process's end stops it. */
double wait_forever(void) {
    /* pause returns once a signal handler has run and returned, so a single call would let the
       function end; the loop goes back to waiting without using processor time. */
    for (;;) pause();
}
