#ifndef QUIBO_SIGNONFIRSTCONTACT_H
#define QUIBO_SIGNONFIRSTCONTACT_H

// For a process that will hold a password: asks signond once, while signond
// can still read which program this is, so that its access control binds
// this process's connection to it; then keeps core images and debuggers
// away (keepAwayFromDebuggers). Call it before any password exists, with an
// event loop's application in place; it waits at most `limitMs` for signond.
// False when signond did not answer or the process could not be guarded.
bool contactSignondThenGuard(int limitMs);

#endif
