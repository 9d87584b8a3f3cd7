// Which program checks which board.
#include "plan.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace daq_check {

namespace {

// The models of a device code that the checking programs name.
std::vector<std::string> models_of_code(int code) {
  // Collects every distinct model that the checked-family programs name for this code, in the
  // order first met; the list is empty when no such program names the code.
  std::vector<std::string> models;
  for (const Program& p : all_programs()) {
    if (!checked_family(p) || p.code != code) continue;
    for (const std::string& m : split_models(p.models)) {
      // A model named by two programs is kept once, so the count can be compared with one
      // program's own list.
      if (std::find(models.begin(), models.end(), m) == models.end()) models.push_back(m);
    }
  }
  return models;
}

// The program that checks a model of a code: one that tells every model of
// the code apart if there is one, else the program of that model.
const Program* program_for(int code, const std::string& model) {
  const std::vector<std::string> all = models_of_code(code);
  // First pass: a program that names as many models as the code has names them all, so it serves
  // any model of the code.
  for (const Program& p : all_programs()) {
    if (checked_family(p) && p.code == code && split_models(p.models).size() == all.size()) return &p;
  }
  // Otherwise, the first program that names this model; nullptr when none does.
  for (const Program& p : all_programs()) {
    if (!checked_family(p) || p.code != code) continue;
    const std::vector<std::string> ms = split_models(p.models);
    if (std::find(ms.begin(), ms.end(), model) != ms.end()) return &p;
  }
  return nullptr;
}

}  // namespace

std::string hex(long long v) {
  char text[32];
  // For example, 255 gives "0xFF".
  std::snprintf(text, sizeof text, "0x%llX", v);
  return text;
}

Job job_for(const Probe& probe, const Program* p, const std::string& path) {
  Job job;
  job.program = p;
  job.path = path;
  // A program given only by path is named by its file name.
  job.name = p != nullptr ? std::string(p->name) : std::filesystem::path(path).filename().string();
  // Boards are listed by slot only when the device table was read (no own benches, no probe
  // error); otherwise seen stays empty and the program finds its boards itself.
  if (p != nullptr && !probe.own_benches && probe.error.empty()) {
    job.by_slot = true;
    for (const Slot& s : probe.slots) {
      if (s.code != p->code) continue;
      job.seen.push_back(s);
      // model and notes stay as long as seen, one entry per board, filled later by plan_one or
      // plan_all.
      job.model.push_back("");
      job.notes.push_back("");
    }
  }
  return job;
}

Job plan_one(const Probe& probe, const Program* named, const std::string& path, const Station& station) {
  Job job = job_for(probe, named, path);
  // seen is only filled when named is non-null, so named is dereferenced only then.
  for (size_t i = 0; i < job.seen.size(); ++i) {
    const auto st = station.find(job.seen[i].slot);
    const std::vector<std::string> ms = split_models(named->models);
    job.model[i] = joined(ms);
    // A note is written only when the station file names a model that this program does not list.
    if (st != station.end() && !st->second.model.empty() &&
        std::find(ms.begin(), ms.end(), st->second.model) == ms.end())
      job.notes[i] = "slot " + std::to_string(job.seen[i].slot) + " holds a " + st->second.model +
                     " by the station file, which " + job.name + " does not check";
  }
  return job;
}

void plan_all(const Station& station, const Probe& probe, const std::string& folder, std::vector<Job>& jobs,
              std::vector<Unserved>& unserved) {
  std::map<const Program*, size_t> index;
  std::map<int, std::string> notes;
  for (const Slot& s : probe.slots) {
    const std::vector<std::string> models = models_of_code(s.code);
    // A code that no program names gets no job; the slot goes to unserved.
    if (models.empty()) {
      char text[128];
      std::snprintf(text, sizeof text, "slot %d: device code 0x%X: no program checks this board", s.slot,
                    static_cast<unsigned>(s.code));
      unserved.push_back({s.slot, text});
      continue;
    }
    const auto st = station.find(s.slot);
    // Starts with the first model named; a station model among the code's models replaces it, and
    // any other station model leaves it and only adds a note.
    std::string model = models[0];
    if (st != station.end() && !st->second.model.empty()) {
      if (std::find(models.begin(), models.end(), st->second.model) != models.end()) {
        model = st->second.model;
      } else {
        notes[s.slot] = "slot " + std::to_string(s.slot) + ": the station file names a " + st->second.model +
                        ", but device code " + hex(s.code) + " is a board of another model";
      }
    }
    // p is non-null here: models is not empty, and model is always one of them.
    const Program* p = program_for(s.code, model);
    // Example: code with models A and B, and a program naming both: 2 == 2, so that program tells
    // them apart.
    const bool tells_apart = split_models(p->models).size() == models.size();
    // Only a guessed model is noted: with models {A, B} and no station entry, the slot is checked
    // as A, and B is offered for the station file.
    if (!tells_apart && (st == station.end() || st->second.model != model)) {
      std::string others;
      for (const std::string& m : models) {
        if (m != model) others += (others.empty() ? "" : " or ") + m;
      }
      notes[s.slot] += std::string(notes[s.slot].empty() ? "" : "; ") + "slot " + std::to_string(s.slot) +
                       ": device code " + hex(s.code) + " is a " + model + " or a " + others +
                       ", which no program tells apart: checked as a " + model + " by " + std::string(p->name) +
                       "; for a " + others +
                       " name it in a station file (--station FILE: [[board]] slot = " + std::to_string(s.slot) +
                       ", model = \"" + others + "\")";
    }
    // One job per program: index keeps each program's place in jobs, so slots of one code share a
    // job.
    if (!index.contains(p)) {
      index[p] = jobs.size();
      jobs.push_back(job_for(probe, p, executable(folder, std::string(p->name))));
    }
    Job& job = jobs[index[p]];
    // a program that tells the models apart names the model itself
    const std::string shown = tells_apart ? joined(split_models(p->models)) : model;
    // seen came from the same probe slots, so the slot is found and gets its model and its
    // accumulated notes.
    for (size_t i = 0; i < job.seen.size(); ++i) {
      if (job.seen[i].slot == s.slot) {
        job.model[i] = shown;
        job.notes[i] = notes[s.slot];
      }
    }
  }
}

}  // namespace daq_check
