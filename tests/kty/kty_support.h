// Shared pieces of the precompiled-module tests: compiling a source in memory, writing it as a
// .kty file, loading one, and running a module's code with its console output captured.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "py/emitglue.h"
#include "py/obj.h"
#include "py/persistentcode.h"

// A compiled or loaded module: its tables (and their sizes) and its top-level code.
struct kty_module_t {
    kt_module_context_t *context = nullptr;
    const kt_raw_code_t *rc = nullptr;
    size_t n_qstr = 0, n_obj = 0;
};

// A fresh interpreter with room for compiling and running small programs.
class KtyTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

// A module context whose globals are a new dict with __name__ set.
kt_module_context_t *kty_new_context(const char *name = "__main__");

// Compiles source (raises SyntaxError and the like).
kty_module_t kty_compile(const char *source, const char *file = "prog.py");
// The .kty bytes of a module.
std::string kty_write_bytes(const kty_module_t &m);
// Loads bytes; returns the exception raised, or null with *out filled.
kt_obj_t kty_load_bytes(const std::string &bytes, kty_module_t *out);

// Runs the module's code in its context: what it printed, then the exception (its class and
// message) when one escaped.
std::string kty_run(const kty_module_t &m);

// The same, stopped for good after the given number of interpreter check points (for code
// whose loops may never end); true when it ran to its end or to an exception.
bool kty_run_bounded(const kty_module_t &m, int check_points);

// repr() of an object.
std::string kty_repr(kt_obj_t o);

// "ValueError: message", or "" for null.
std::string kty_exc_text(kt_obj_t exc);

// Bytes from hex text: pairs of hex digits, with blanks and '#' comments to the line end.
std::string kty_from_hex(const std::string &hex);
