// linesettings PORT: prints the line settings a serial port has right now,
// as its driver holds them, on one line:
//   speed=115200 bits=8 parity=none stop=1 rtscts=0 xonxoff=0
// They belong to the port, not to whoever opened it, so a second opening
// sees what the program that has it open applied. (Not so the modem lines:
// every opening raises DTR and RTS, so those are read elsewhere.)
// Exit 1 when the port cannot be read.
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: linesettings PORT\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_NONBLOCK | O_NOCTTY);
    termios tio{};
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const speed_t speed = ::cfgetospeed(&tio);
    const int bits = (tio.c_cflag & CSIZE) == CS8 ? 8 : (tio.c_cflag & CSIZE) == CS7 ? 7 : 0;
    std::printf("speed=%s bits=%d parity=%s stop=%d rtscts=%d xonxoff=%d\n",
                speed == B115200 ? "115200"
                : speed == B9600 ? "9600"
                                 : "other",
                bits,
                !(tio.c_cflag & PARENB)  ? "none"
                : (tio.c_cflag & PARODD) ? "odd"
                                         : "even",
                (tio.c_cflag & CSTOPB) ? 2 : 1, (tio.c_cflag & CRTSCTS) ? 1 : 0,
                (tio.c_iflag & (IXON | IXOFF)) ? 1 : 0);
    ::close(fd);
    return 0;
}
