#ifndef WALKTHROUGHLOG_H
#define WALKTHROUGHLOG_H

// What a walkthrough program keeps: where its pictures go, which it saved
// and which steps failed. A failed step is told and the walk goes on.
#include <QString>

class UiDriver;

namespace Walkthrough {

// `name` starts its messages ("settings walkthrough"); false when the folder
// of the first argument (default ./walkthrough) cannot be made.
bool start(const QString &name, int argc, char **argv);
bool check(bool ok, const QString &what, UiDriver *ui = nullptr);
// A picture of the window once it is idle, as `name`.png.
void shot(UiDriver &ui, const QString &name);
// Lists the pictures; the exit code: 1 when a step failed.
int finish();

} // namespace Walkthrough

#endif
