// Kelvane: registry calls grouped into one transaction.
#pragma once
#include "win32/registry.h"

extern "C" {
// Makes this process's registry calls until KvRegEndTransaction one
// transaction, kept only when it ends with `commit` true and gone if the
// process dies before (registration is all or nothing). Calls in between that
// fail take back only their own changes.
LSTATUS KvRegBeginTransaction(void);
LSTATUS KvRegEndTransaction(BOOL commit);
}
