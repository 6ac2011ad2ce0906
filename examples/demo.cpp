// Demo: a program that calls the run-time library the way compiled Fortran
// code does. It grows as the library grows.
#include <cstdio>

int main() {
    std::printf("tvkrmd demo\n");
    return 0;
}
