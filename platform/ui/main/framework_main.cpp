// The framework's main(): programs built on the dialog framework define an
// application object (theApp) and no main of their own.
#include "afxwin.h"

int main(int argc, char** argv) {
    return KvAfxMain(argc, argv);
}
