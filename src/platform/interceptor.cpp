/*
 * Keeps the process's one interceptor pointer; installing replaces it without taking ownership.
 */
#include "platform/interceptor.h"

static Interceptor* g_interceptor = nullptr;

Interceptor* ActiveInterceptor() { return g_interceptor; }
void InstallInterceptor(Interceptor* interceptor) { g_interceptor = interceptor; }
