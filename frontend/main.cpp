// Program entry.
#include "frontend/frontend.h"

int main() {
    StartUp();
    MainLoop();
    return 0;
}
