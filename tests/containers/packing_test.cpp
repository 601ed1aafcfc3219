// The element packing routines against CPython's struct module: every half-precision value,
// rounding into half precision, and the integer and float codes at their edges in both byte
// orders.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "py/binary.h"
#include "py/objint.h"
#include "tests/containers/containers_test_support.h"

namespace {

using Packing = ContainersTest;

// Runs a Python program with CPython and returns what it printed.
std::string run_python(const std::string &program) {
    // One file per test: ctest runs the tests side by side.
    std::string path = testing::TempDir() + testing::UnitTest::GetInstance()->current_test_info()->name() + ".py";
    // The temporary stream closes at the end of this statement, so the program is fully written
    // before Python opens it.
    std::ofstream(path) << program;
    std::string command = std::string(KT_TEST_PYTHON3) + " " + path;
    FILE *pipe = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    // The output can be far longer than buf, so it is gathered in pieces until fread returns 0 at
    // the end of the pipe.
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) {
        out.append(buf, n);
    }
    // pclose waits for Python and gives its exit status. A failure here does not stop the test;
    // the callers' line counts catch output that was cut short.
    EXPECT_EQ(pclose(pipe), 0) << "python3 failed on the oracle program";
    return out;
}

// The final newline adds no empty entry, so the size equals the number of printed lines.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// Comparing bits instead of values tells 0.0 from -0.0. memcpy is the well-defined way to read a
// float's representation.
uint32_t bits_of(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof(b));
    return b;
}

// Two lower-case digits per byte, the same form as Python's bytes.hex(); the third char of buf is
// for the terminator.
std::string hex(const uint8_t *p, size_t n) {
    std::string out;
    char buf[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof(buf), "%02x", p[i]);
        out += buf;
    }
    return out;
}

} // namespace

TEST_F(Packing, EveryHalfDecodesAsCPythonDoes) {
    // Python prints each half as the decimal value of its single-precision bits: 0x3c00 is 1.0 and
    // prints 1065353216. NaNs print as a word, so their payload bits are not compared.
    std::string want = run_python("import struct\n"
                                  "for h in range(65536):\n"
                                  "    x = struct.unpack('<e', struct.pack('<H', h))[0]\n"
                                  "    print('nan' if x != x else struct.unpack('<I', struct.pack('<f', x))[0])\n");
    std::vector<std::string> expected = lines(want);
    // The loop indexes expected by h, so a short output has to stop the test here.
    ASSERT_EQ(expected.size(), 65536u);
    for (uint32_t h = 0; h < 65536; ++h) {
        float f = kt_binary_half_to_float((uint16_t)h);
        std::string got = std::isnan(f) ? "nan" : std::to_string(bits_of(f));
        ASSERT_EQ(got, expected[h]) << "half 0x" << std::hex << h;
    }
}

// Every half value, the midpoints between neighbours (the ties) and random floats inside the
// half range round to the half CPython gives.
TEST_F(Packing, FloatsRoundIntoHalfAsCPythonDoes) {
    std::vector<float> values;
    // Up to the largest finite half: CPython refuses what would round to infinity.
    for (uint32_t h = 0; h < 0x7bff; ++h) {
        // Stopping h one short of 0x7bff lets h + 1 reach that last finite half, 65504. The sum of
        // two neighbouring halves fits a float exactly, so the midpoint is a true tie.
        float lo = kt_binary_half_to_float((uint16_t)h), hi = kt_binary_half_to_float((uint16_t)(h + 1));
        // A tie goes to the half with an even last bit: between 0x3c00 and 0x3c01 that is 0x3c00,
        // between 0x3c01 and 0x3c02 it is 0x3c02. The float just below the midpoint must go down
        // to lo in both cases.
        values.insert(values.end(), {lo, -lo, (lo + hi) / 2, std::nextafter((lo + hi) / 2, 0.0f)});
    }
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> in_range(-65500.0f, 65500.0f);
    for (int i = 0; i < 20000; ++i) {
        // Uniform draws are mostly large, so dividing by up to 2^29 spreads them over the small
        // exponents too, down to the subnormal halves.
        values.push_back(in_range(rng) * std::ldexp(1.0f, -(int)(rng() % 30)));
    }
    std::ostringstream program;
    program << "import struct, sys\nfor line in sys.stdin.read().split():\n"
               "    x = struct.unpack('<f', struct.pack('<I', int(line)))[0]\n"
               "    print(struct.unpack('<H', struct.pack('<e', x))[0])\n";
    // The values go through a file because run_python opens its pipe for reading only. They are
    // written as integer bit patterns, so no decimal conversion can alter them.
    std::string input_path = testing::TempDir() + "packing_half_rounding.txt";
    {
        // The inner scope closes the stream, and so flushes it, before Python reads the file.
        std::ofstream input(input_path);
        for (float v : values) {
            input << bits_of(v) << "\n";
        }
    }
    // This first part points sys.stdin at the file, and the program after it then reads its values
    // from there.
    std::string want = run_python("import sys\nsys.stdin = open(" + std::string("'") + input_path + "')\n" +
                                  program.str());
    std::vector<std::string> expected = lines(want);
    ASSERT_EQ(expected.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(std::to_string(kt_binary_float_to_half(values[i])), expected[i]) << values[i];
    }
}

TEST_F(Packing, CodesAtTheirEdgesMatchStructInBothByteOrders) {
    struct code_case {
        char code;
        const char *values; // Python expressions
    };
    // The integer lists pair the limits of a code with values just beyond them. For 'b', -128
    // packs and -129 must be refused.
    const code_case cases[] = {
        {'b', "-129 -128 -1 0 127 128"},
        {'B', "-1 0 255 256"},
        {'h', "-32769 -32768 -1 32767 32768"},
        {'H', "-1 0 65535 65536"},
        {'i', "-2**31-1 -2**31 -1 2**30 2**31-1 2**31"},
        {'I', "-1 0 2**31 2**32-1 2**32"},
        {'l', "-2**31 2**31-1 2**31"},
        {'L', "2**32-1 2**32"},
        {'q', "-2**63-1 -2**63 -1 2**62 2**63-1 2**63"},
        {'Q', "-1 0 2**63 2**64-1 2**64 2**100"},
        // Floats are stored in 30 bits here: values whose last two mantissa bits are zero.
        {'f', "0.5 -1.25 65536.0 1024.75"},
        {'d', "0.5 -1.25 4096.0 0.0009765625"},
        {'e', "0.5 -1.25 65504.0 5.9604644775390625e-08 -0.0"},
    };
    std::ostringstream program;
    program << "import struct\n";
    for (const auto &c : cases) {
        // Prints two lines per value, little-endian first, with "error" for a value that struct
        // refuses. The C++ loops below must visit codes, values and byte orders in this same
        // order, since line is all that ties a result to its expected text.
        program << "for v in '" << c.values << "'.split():\n"
                << "    for order in '<>':\n"
                << "        try:\n"
                << "            print(struct.pack(order + '" << c.code << "', eval(v)).hex())\n"
                << "        except (struct.error, OverflowError):\n"
                << "            print('error')\n";
    }
    std::vector<std::string> expected = lines(run_python(program.str()));
    size_t line = 0;
    for (const auto &c : cases) {
        std::istringstream values(c.values);
        for (std::string text; values >> text;) {
            // The same value, made by our own integer and float operations.
            kt_obj_t value;
            // Splits base**exponent with an optional sign and offset. In "-2**31-1", power is 2
            // and rest is 6, so the base is 2, the exponent 31 and the offset -1. Negating after
            // the power, as Python does, gives -2147483648, and the offset makes it -2147483649.
            // Without an offset, rest is npos and substr takes everything to the end.
            size_t power = text.find("**");
            if (power != std::string::npos) {
                bool negative = text[0] == '-';
                size_t rest = text.find_first_of("+-", power + 2);
                kt_obj_t base = kt_obj_new_small_int(std::stoi(text.substr(negative, power - negative)));
                kt_int_t exponent = std::stoi(text.substr(power + 2, rest - power - 2));
                value = kt_binary_op(KT_BINARY_OP_POWER, base, kt_obj_new_small_int(exponent));
                if (negative) {
                    value = kt_unary_op(KT_UNARY_OP_NEGATIVE, value);
                }
                if (rest != std::string::npos) {
                    value = kt_binary_op(KT_BINARY_OP_ADD, value, kt_obj_new_small_int(std::stoi(text.substr(rest))));
                }
            } else if (text.find_first_of(".e") != std::string::npos) {
                value = kt_obj_new_float(std::stof(text));
            } else {
                value = kt_obj_new_small_int(std::stoi(text));
            }
            for (bool big_endian : {false, true}) {
                // Guards expected[line] below, should Python have printed fewer lines.
                ASSERT_LT(line, expected.size());
                uint8_t buf[8];
                size_t size = kt_binary_get_size(c.code);
                // An empty result means the packing succeeded. OverflowError becomes "error" to
                // match Python's line, while another exception keeps its own name and fails the
                // comparison.
                std::string got = raised([&] { kt_binary_pack(c.code, buf, value, big_endian); });
                if (got.empty()) {
                    got = hex(buf, size);
                    // And back: the bytes read as the value again.
                    kt_obj_t back = kt_binary_unpack(c.code, buf, big_endian);
                    // Integers must also survive the way back. Float codes are checked by their
                    // bytes alone.
                    if (!kt_binary_is_float(c.code)) {
                        EXPECT_TRUE(kt_obj_equal(back, value)) << c.code << " " << text;
                    }
                } else if (got == "OverflowError") {
                    got = "error";
                }
                EXPECT_EQ(got, expected[line]) << c.code << " " << text << (big_endian ? " big" : " little");
                ++line;
            }
        }
    }
    // Lines left over would mean that the two sides did not walk the same cases.
    EXPECT_EQ(line, expected.size());
}
