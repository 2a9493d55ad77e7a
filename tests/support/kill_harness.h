// Killing a command at chosen moments: the command runs in a child process (a copy of the
// test's session, key script included) and the test looks at the files it leaves.
#pragma once

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

using Microseconds = std::chrono::microseconds;

// Runs `work` in a child. With a delay, the child gets `signal` that long after it was
// started. True when the child ran to its end (exit code 0).
bool run_in_child(const std::function<void()>& work, const Microseconds* kill_after, int signal);
// How long `work` takes in a child left alone; fails the test when it does not end well.
Microseconds time_in_child(const std::function<void()>& work);
// `count` moments spread at random over [0, whole], from a fixed seed so a failure repeats.
std::vector<Microseconds> kill_moments(Microseconds whole, int count, unsigned seed);

// The length of a database file is a whole number of records.
bool holds_whole_records(const std::string& bytes, size_t record_size);
// What a reader would see wrong in a catalogue (the bytes of QM_DISKS.DAT and QM_FILES.DAT)
// as a kill leaves it, before any start has settled it: live records of one of `disk_ids`
// that are there twice (its disk record, or one of its files by folder and name), and live
// file records of any disk that has no live disk record.
struct CatalogueDefects {
    int doubled = 0;
    int orphaned = 0;
};
CatalogueDefects catalogue_defects(const std::string& disks, const std::string& files,
                                   const std::vector<std::string>& disk_ids);

// A verb killed: in the catalogue's record files as the kill left them a reader sees nothing of
// `disk_ids` twice and no file without its disk. A file may end in part of the record whose
// write the kill stopped, as the kernel stops a write between two pages; readers take whole
// records only. `what` names the kill in a failure; the defects found come back for the
// test's count.
CatalogueDefects expect_catalogue_as_killed(const std::string& program_dir,
                                            const std::vector<std::string>& disk_ids,
                                            const std::string& what);
// After the next start has settled a kill: the disk and file records are whole again.
void expect_whole_records_once_settled(const std::string& program_dir, const std::string& what);
// "kill 3 at 1200 us of 52000": the kill that a failure names.
std::string kill_text(int number, Microseconds moment, Microseconds whole);

// The records in use (first word 0), each as its bytes, sorted: what must survive any kill of
// a command that moves records about without changing them.
std::vector<std::string> records_in_use(const std::string& bytes, size_t record_size);
