// The disassembler: a code block and the code of every function defined in it, as text.
#pragma once

#include "py/emitglue.h"
#include "py/print.h"

// Prints rc's prelude and instructions, then its children's, using the module's tables for
// names and constants.
void kt_bytecode_print(const kt_print_t *print, const kt_raw_code_t *rc, const kt_module_constants_t *cm);

// Prints one instruction at ip (offsets counted from code_start); returns the next instruction.
const byte *kt_bytecode_print_instruction(const kt_print_t *print, const byte *code_start, const byte *ip,
                                          const kt_module_constants_t *cm);
