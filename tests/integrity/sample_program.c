/* A small program whose file the fingerprint tests copy and alter. */
#include <stdio.h>

int main(int argc, char** argv)
{
    (void)argv;
    printf("sample program, %d argument(s)\n", argc - 1);
    return 0;
}
