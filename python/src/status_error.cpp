/*
 * Builds a StatusError's message from the caller's words, the code in hexadecimal and the
 * platform's text for the code. It also exposes StatusError to Python as kelvane.GraphError, which
 * carries .status and .text.
 */
#include "status_error.h"

#include <dshow.h>

#include <cstdio>

namespace py = pybind11;

namespace kelvane {

namespace {

std::string describe(HRESULT hr, const std::string& what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(hr));
    const std::string text = statusText(hr);
    std::string message = what;
    // The code is appended only when the caller's text lacks it. With hr -1, "cannot render
    // (0xffffffff)" stays as it is, while "cannot render" gains " (0xffffffff)".
    if (message.find(code) == std::string::npos) message += std::string(" (") + code + ")";
    return text.empty() ? message : message + ": " + text;
}

} // namespace

StatusError::StatusError(HRESULT hr, const std::string& what)
    : std::runtime_error(describe(hr, what)), status_(hr) {}

std::string statusText(HRESULT hr) {
    char text[512];
    return AMGetErrorTextA(hr, text, sizeof text) ? std::string(text) : std::string();
}

void registerStatusError(py::module_& module) {
    // Static so that the capture-free translator lambda can reach the type created here.
    static py::handle errorType;
    errorType = PyErr_NewExceptionWithDoc(
        "kelvane.GraphError",
        "A platform call failed.\n\n"
        "Attributes:\n"
        "    status: the status code, as an unsigned number (hex(e.status) reads\n"
        "        like the platform's documentation, e.g. 0x80040217).\n"
        "    text: the platform's text for the status code ('' when it has none).",
        PyExc_RuntimeError, nullptr);
    module.add_object("GraphError", errorType);
    // Only StatusError is caught; any other exception leaves this translator for pybind11's next
    // one.
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const StatusError& error) {
            py::object instance = py::reinterpret_borrow<py::object>(errorType)(error.what());
            instance.attr("status") = static_cast<unsigned>(error.status());
            instance.attr("text") = statusText(error.status());
            PyErr_SetObject(errorType.ptr(), instance.ptr());
        }
    });
}

} // namespace kelvane
