// ttybridge A B: joins two terminals, raw, copying every byte each way,
// until one of them hangs up. In the guest it puts a simulated modem (on a
// pseudo-terminal) behind the gadget end of a USB serial link, /dev/ttyGS0.
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace
{

int OpenRaw(const char *path)
{
    const int fd = ::open(path, O_RDWR | O_NOCTTY);
    termios tio{};
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0) {
        std::perror(path);
        return -1;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL;
    ::tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ttybridge A B\n");
        return 2;
    }
    const int a = OpenRaw(argv[1]);
    const int b = OpenRaw(argv[2]);
    if (a < 0 || b < 0)
        return 1;
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    char buffer[4096];
    while (::poll(fds, 2, -1) >= 0) {
        for (int i = 0; i < 2; ++i) {
            if (!fds[i].revents)
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0)
                return 0;
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(fds[1 - i].fd, buffer + done, n - done);
                if (w <= 0)
                    return 0;
                done += w;
            }
        }
    }
    return 0;
}
