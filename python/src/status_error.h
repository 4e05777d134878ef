// A failed platform call as a Python exception: kelvane.GraphError carries
// the status code (.status) and the platform's text for it (.text).
#pragma once
#include <windows.h>

#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>

namespace kelvane {

class StatusError : public std::runtime_error {
public:
    StatusError(HRESULT hr, const std::string& what);
    HRESULT status() const { return status_; }

private:
    HRESULT status_;
};

// The platform's text for a status code; empty when it has none.
std::string statusText(HRESULT hr);

// Makes kelvane.GraphError in the module and translates StatusError to it.
void registerStatusError(pybind11::module_& module);

} // namespace kelvane
