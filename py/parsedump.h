// A parse tree as text, one node per line indented by depth (for tools and tests).
#pragma once

#include "py/parse.h"
#include "py/print.h"

void kt_parse_node_print(const kt_print_t *print, kt_parse_node_t pn);
// Bytes with backslash escapes for anything outside printable ASCII.
void kt_print_escaped(const kt_print_t *print, const char *data, size_t len);
