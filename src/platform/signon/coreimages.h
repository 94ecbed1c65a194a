#ifndef QUIBO_COREIMAGES_H
#define QUIBO_COREIMAGES_H

// A process that holds a password in the clear writes no core image of
// itself, and nobody of the same user can make it write one again (the hard
// limit goes too). True when the limit is in place.
bool keepOutOfCoreImages();

// No core image, and no debugger or /proc/<pid>/mem reader of the same user
// either (PR_SET_DUMPABLE 0). It also hides /proc/<pid>/exe from signond:
// a client makes its first contact with signond before this, so that the
// access control has seen which program it runs. An exec undoes it.
bool keepAwayFromDebuggers();

#endif
