#ifndef QUIBO_COREIMAGES_H
#define QUIBO_COREIMAGES_H

// A process that holds a password in the clear writes no core image of
// itself, and nobody of the same user can make it write one again (the hard
// limit goes too). The process stays dumpable: signond must still read
// which executable it runs (/proc/<pid>/exe), which PR_SET_DUMPABLE would hide.
// True when the limit is in place.
bool keepOutOfCoreImages();

#endif
