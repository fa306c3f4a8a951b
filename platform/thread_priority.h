// Lowers the scheduling priority of the calling thread.
//
// QThread::LowPriority does nothing for threads of the normal scheduling
// class on Linux; a background worker calls this at the start of its run
// instead. Only the calling thread is changed: Linux keeps a nice value per
// thread, named by the thread's own id.
#pragma once

namespace platform {

// Raises the calling thread's nice value by `steps` (capped at 19); false
// when the system refused. Never raises the priority.
bool LowerCurrentThreadPriority(int steps = 10);

// The calling thread's nice value.
int CurrentThreadNiceValue();

} // namespace platform
