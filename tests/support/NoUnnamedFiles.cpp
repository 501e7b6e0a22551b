// kivrel-no-tmpfile COMMAND [ARG...]: runs COMMAND as on a file system without unnamed
// temporary files (FAT, some network file systems): every open with O_TMPFILE fails with
// EOPNOTSUPP, as it does there. A seccomp filter, which any user may install on itself.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

// Exit status 77: the filter is not written for this machine, and a test skips.
constexpr int UNSUPPORTED = 77;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s COMMAND [ARG...]\n", argv[0]);
        return 2;
    }
#if !defined(__x86_64__)
    std::fprintf(stderr, "%s: written for x86-64 only\n", argv[0]);
    return UNSUPPORTED;
#endif
    constexpr unsigned TMPFILE = __O_TMPFILE;
    const auto arg = [](int n) { return static_cast<unsigned>(offsetof(seccomp_data, args) + n * sizeof(__u64)); };
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg(2)),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, TMPFILE),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, TMPFILE, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_open, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg(1)),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, TMPFILE),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, TMPFILE, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        std::fprintf(stderr, "%s: cannot install the filter: %s\n", argv[0], std::strerror(errno));
        return UNSUPPORTED;
    }
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], std::strerror(errno));
    return 127;
}
