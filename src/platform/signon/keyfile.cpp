/*
 * Stores a random key in a file and loads it back under strict checks. create() fills a temporary
 * file and links it to the final name without returning the key, so a caller gets the key from
 * read(), whichever process wrote it. Both work on raw descriptors and resume after short or
 * interrupted transfers.
 */
#include "keyfile.h"

#include "signonlog.h"

#include <QtGlobal>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace KeyFile {

bool read(const std::string &path, unsigned char *key, size_t length)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcSignon, "credential key: \"%s\" cannot be opened", path.c_str());
        return false;
    }
    struct stat st;
    bool ok = true;
    // The checks use the open descriptor, not the path, so the file examined is the one read even
    // if the path is replaced meanwhile. A mode of 0640 fails, since 0640 & 077 is 040.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        qCWarning(lcSignon, "credential key: \"%s\" is not a regular file", path.c_str());
        ok = false;
    } else if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        qCWarning(lcSignon, "credential key: \"%s\" has an unsafe owner or mode; refusing it", path.c_str());
        ok = false;
    } else if (st.st_size != static_cast<off_t>(length)) {
        qCWarning(lcSignon, "credential key: \"%s\" has the wrong size", path.c_str());
        ok = false;
    }
    size_t done = 0;
    while (ok && done < length) {
        const ssize_t n = ::read(fd, key + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended early; without this case the loop would never finish.
        if (n <= 0) {
            qCWarning(lcSignon, "credential key: \"%s\" cannot be read", path.c_str());
            ok = false;
        } else {
            done += static_cast<size_t>(n);
        }
    }
    close(fd);
    if (!ok)
        sodium_memzero(key, length);
    return ok;
}

bool create(const std::string &dir, const std::string &path, size_t length)
{
    // link() cannot cross file systems, so `dir` must be on the one that holds `path`.
    std::string tmpl = dir + "/.key.XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcSignon, "credential key: cannot create a key in \"%s\"", dir.c_str());
        return false;
    }
    std::vector<unsigned char> key(length);
    randombytes_buf(key.data(), length);
    bool ok = fchmod(fd, 0600) == 0;
    size_t done = 0;
    while (ok && done < length) {
        const ssize_t n = write(fd, key.data() + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    sodium_memzero(key.data(), length);
    // The data is flushed before the link, so the final name is not given to a key still
    // unwritten.
    ok = ok && fsync(fd) == 0;
    close(fd);
    if (ok && link(name.data(), path.c_str()) != 0 && errno != EEXIST)
        ok = false;
    // Drops only the temporary name; a linked file lives on under `path`.
    unlink(name.data());
    if (!ok)
        qCWarning(lcSignon, "credential key: cannot write a key in \"%s\"", dir.c_str());
    return ok;
}

} // namespace KeyFile
