#include <cstdio>

int main() {
    std::puts("ardunel-cli");
    return 0;
}
