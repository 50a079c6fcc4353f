// Writes one pak archive: a plain ZIP with stored or deflated members, no comment,
// no data descriptors, member names exactly as the game asks for them.
#pragma once

#include <string>
#include <vector>

#include "tools/resgen/image_encoder.h"

class CPakWriter {
 public:
  // A later member of the same name replaces the earlier one.
  void Add(const std::string& name, CBytes data, bool deflate);
  bool Has(const std::string& name) const;
  std::size_t Count() const { return members_.size(); }
  // Writes the archive; an archive without members is the bare end record.
  bool Write(const std::string& path) const;

 private:
  struct Member {
    std::string name;
    CBytes data;
    bool deflate;
  };
  std::vector<Member> members_;
};
