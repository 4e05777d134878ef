// Every entry point that touches the platform first joins this thread to an
// apartment. Python calls arrive on any thread (the main one, dask's worker
// threads); each thread joins once and leaves when it ends.
#pragma once

namespace kelvane {

void enterApartment();

} // namespace kelvane
