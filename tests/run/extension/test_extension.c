/* A native library as a game would bring along: plain exports of every
   argument shape the runtime marshals, and a callback registration. */
#include <stdio.h>
#include <string.h>

double answer(void) { return 42.0; }
double add2(double a, double b) { return a + b; }

/* A string and a number in both orders: the string's length times it. */
double scale_text(const char* text, double factor) { return text ? (double)strlen(text) * factor : -1.0; }
double text_after(double factor, const char* text) { return text ? (double)strlen(text) * factor : -1.0; }

const char* greet(const char* name) {
    static char buffer[64];
    snprintf(buffer, sizeof buffer, "hello %s", name ? name : "(null)");
    return buffer;
}
const char* no_text(void) { return NULL; }

double sum5(double a, double b, double c, double d, double e) { return a + 10 * b + 100 * c + 1000 * d + 10000 * e; }
double sum16(double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
             double a10, double a11, double a12, double a13, double a14, double a15, double a16) {
    return a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10 + a11 + a12 + a13 + a14 + a15 + 1000 * a16;
}

typedef void* (*PostMap)(int map, int subtype);
typedef int (*CreateMap)(int count, ...);
typedef int (*AddReal)(int map, const char* key, double value);
typedef int (*AddText)(int map, const char* key, const char* value);

static PostMap s_post;
static CreateMap s_create;
static AddReal s_addReal;
static AddText s_addText;
static int s_registrations;

void RegisterCallbacks(void* post, void* create, void* addReal, void* addText) {
    s_post = (PostMap)post;
    s_create = (CreateMap)create;
    s_addReal = (AddReal)addReal;
    s_addText = (AddText)addText;
    ++s_registrations;
}
double registrations(void) { return s_registrations; }

/* Posts a map {"value": value, "kind": "test", "extra": 7} to the
   asynchronous event 75. */
double post_value(double value) {
    if (!s_post) return -1;
    int map = s_create(1, "value", value, (const char*)NULL);
    s_addText(map, "kind", "test");
    s_addReal(map, "extra", 7);
    s_post(map, 75);
    return map;
}
