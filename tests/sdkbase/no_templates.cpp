// A program on the base classes with no classes to create.
#include <streams.h>

CFactoryTemplate g_Templates[1] = {};
int g_cTemplates = 0;
