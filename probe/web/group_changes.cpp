#include "group_changes.h"

namespace probe {

void GroupChanges::Flush(const standora::GroupModel& model,
                         std::int64_t nowUs) {
  if (model.revision() == seen_ && model.generation() == generation_) return;
  if (wrote_ && nowUs - lastUs_ < intervalUs_) return;
  // Forgotten and begun again: every group is new.
  if (model.generation() != generation_) seen_ = 0;
  for (std::size_t i = 0; i < model.GroupCount(); ++i) {
    const standora::StandbyGroup& g = model.GroupAt(i);
    if (g.revision > seen_) out_.Group(epochOf_(nowUs), g, nowUs);
  }
  seen_ = model.revision();
  generation_ = model.generation();
  lastUs_ = nowUs;
  wrote_ = true;
}

}  // namespace probe
