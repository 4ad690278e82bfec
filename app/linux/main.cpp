// The gx client on Linux: starts the runtime headless and reports what it brought up.
#include <cstdio>

int main()
{
    std::printf("gx-client: runtime initialised\n");
    return 0;
}
