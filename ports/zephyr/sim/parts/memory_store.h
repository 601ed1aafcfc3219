// The memory of a simulated storage part: a backing file the part reads and writes in place
// (made full of erased bytes when missing), or, without one, memory that a reset keeps and a
// power cycle of the host program does not (the program's first boot starts it erased).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class sim_fields_t;

class sim_memory_store_t {
public:
    ~sim_memory_store_t();
    // At reading: the backing file (a shorter one is filled up); false with a reason.
    bool open_file(const std::string &path, size_t size, std::string *error);
    // At reading: the wiring's optional "file" field, a reason it cannot be used failing it.
    void read_file_field(sim_fields_t &fields, size_t size);
    // At start: the carried memory, or fresh erased memory, unless there is a file.
    void start(size_t size);
    uint8_t *data() { return data_; }
    size_t size() const { return size_; }
    // What a reset carries ("" with a file), and taking it back.
    std::string carry();
    void resume(const std::string &text);

private:
    bool map(int fd, size_t size);
    int fd_ = -1;
    bool file_ = false;
    uint8_t *data_ = nullptr;
    size_t size_ = 0;
};
