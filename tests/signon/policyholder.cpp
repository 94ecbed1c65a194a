// A program the tests' sign-on policy names that does nothing but stay for
// the seconds it is given: what a hostile program execs to look trusted.
#include <cstdlib>
#include <unistd.h>

int main(int argc, char **argv)
{
    sleep(argc > 1 ? unsigned(std::atoi(argv[1])) : 1u);
    return 0;
}
