/*
 * Builds a listening TCP socket directly from system calls, with port sharing switched on before
 * it is bound. On systems other than Linux listening always fails with a message and -1.
 */
#include "SharedPort.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

qintptr SharedPort::listen(const QHostAddress& address, quint16 port, int backlog, QString* error) {
#ifdef Q_OS_LINUX
    sockaddr_storage storage{};
    socklen_t length = 0;
    bool v4 = false;
    // An IPv4-mapped IPv6 address converts as well, and so gets a plain IPv4 socket.
    const quint32 ipv4 = address.toIPv4Address(&v4);
    if (v4) {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        // The IPv4 number comes in host byte order and must be swapped; the IPv6 bytes below are
        // in network order already.
        in->sin_addr.s_addr = htonl(ipv4);
        length = sizeof(sockaddr_in);
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &bytes, sizeof(bytes));
        length = sizeof(sockaddr_in6);
    } else {
        *error = QStringLiteral("%1 is no IP address to listen on").arg(address.toString());
        return -1;
    }
    // Non-blocking, so that an accept with nobody waiting returns to the event loop;
    // close-on-exec, so that programs started later do not inherit the port.
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    const int on = 1;
    // Both options must be set before bind to take effect there. The chain stops at the first call
    // that fails, and errno is read before close can overwrite it.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on)) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
        ::listen(fd, backlog) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
#else
    Q_UNUSED(address);
    Q_UNUSED(port);
    Q_UNUSED(backlog);
    *error = QStringLiteral("a port shared by several processes needs Linux");
    return -1;
#endif
}

void SharedPort::close(qintptr descriptor) {
#ifdef Q_OS_LINUX
    ::close(int(descriptor));
#else
    Q_UNUSED(descriptor);
#endif
}
