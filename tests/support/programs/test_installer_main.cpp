// torvel_test_installer: stands in for an update installer in the host's
// tests. It reads commands, one a line, from the FIFO named by its first
// argument, and does what they say:
//   post <name>   posts the named POSIX semaphore (the hand-off event)
//   exit <code>   ends with that code
// The end of the FIFO ends it with 0.
#include <fcntl.h>
#include <semaphore.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 64;
    std::FILE *commands = std::fopen(argv[1], "r");
    if (!commands)
        return 65;
    char line[512];
    while (std::fgets(line, sizeof line, commands)) {
        std::string command(line);
        while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
            command.pop_back();
        if (command.rfind("post ", 0) == 0) {
            sem_t *sem = sem_open(command.substr(5).c_str(), 0);
            if (sem == SEM_FAILED || sem_post(sem) != 0)
                return 66;
            sem_close(sem);
        } else if (command.rfind("exit ", 0) == 0) {
            return std::atoi(command.c_str() + 5);
        }
    }
    return 0;
}
