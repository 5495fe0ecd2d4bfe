#pragma once

// Sends raw bytes to a window's socket, as a process of the suite would not: the tests of the
// receiver's checks use it.

#include "platform/window_messages.h"

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vb::test
{

// Optionally with made-up credentials (only root may claim another user's).
inline bool SendRaw(
    platform::WindowId target, const void *data, std::size_t size, const ucred *cred = nullptr)
{
    const std::string path = platform::WindowSocketPath(target);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    iovec iov { const_cast<void *>(data), size };
    msghdr mh {};
    mh.msg_name = &addr;
    mh.msg_namelen = sizeof addr;
    mh.msg_iov = &iov;
    mh.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))] = {};
    if (cred) {
        mh.msg_control = control;
        mh.msg_controllen = sizeof control;
        cmsghdr *c = CMSG_FIRSTHDR(&mh);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_CREDENTIALS;
        c->cmsg_len = CMSG_LEN(sizeof(ucred));
        std::memcpy(CMSG_DATA(c), cred, sizeof *cred);
    }
    const bool ok = ::sendmsg(fd, &mh, 0) == static_cast<ssize_t>(size);
    ::close(fd);
    return ok;
}

} // namespace vb::test
