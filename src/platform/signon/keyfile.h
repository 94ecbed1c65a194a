#ifndef QUIBO_KEYFILE_H
#define QUIBO_KEYFILE_H

#include <cstddef>
#include <string>

// A secret key in a file of its own: a regular file of exactly the key's
// size, owned by this user and closed to everybody else (0600).
namespace KeyFile {

// Reads the key at `path`; false (with a warning) when it is missing, of the
// wrong size, owner or mode, or cannot be read.
bool read(const std::string &path, unsigned char *key, size_t length);

// Writes a new random key under a temporary name and links it into place, so
// a concurrent reader never sees a partial key and the first writer wins.
// True when a key is in place afterwards (ours or the winner's).
bool create(const std::string &dir, const std::string &path, size_t length);

} // namespace KeyFile

#endif
