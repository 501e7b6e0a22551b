#include "text/StandardDescriptors.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

ClosedAtStart FillClosedDescriptors()
{
    bool closed[3] = {};
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        closed[fd] = true;
        // The lowest free descriptor: fd itself, those below it being open by now.
        const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
    return ClosedAtStart{closed[0], closed[1], closed[2]};
}
