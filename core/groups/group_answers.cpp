#include "group_answers.h"

#include <algorithm>

namespace standora {

void GroupAnswers::Record(const IpAddress& address, const Identifier& mac,
                          std::int64_t nowUs) {
  auto a = std::find_if(answers.begin(), answers.end(),
                        [&](const AddressAnswers& x) {
                          return x.address == address;
                        });
  if (a == answers.end()) {
    a = answers.insert(answers.end(), AddressAnswers{address, {}});
  }
  auto& macs = a->macs;
  auto m = std::find_if(macs.begin(), macs.end(), [&](const AnsweringMac& x) {
    return x.mac == mac;
  });
  if (m != macs.end()) {
    // Newest first: it moves to the front.
    std::rotate(macs.begin(), m, m + 1);
  } else {
    if (macs.size() >= kMacsPerAddress) macs.pop_back();
    macs.insert(macs.begin(), AnsweringMac{mac, nowUs});
  }
  macs.front().lastUs = nowUs;
}

void GroupAnswers::Age(std::int64_t nowUs) {
  for (AddressAnswers& a : answers) {
    while (!a.macs.empty() && nowUs - a.macs.back().lastUs > kAnswerMemoryUs) {
      a.macs.pop_back();
    }
  }
  answers.erase(std::remove_if(answers.begin(), answers.end(),
                               [](const AddressAnswers& a) {
                                 return a.macs.empty();
                               }),
                answers.end());
}

const AddressAnswers* GroupAnswers::Of(const IpAddress& address) const {
  for (const AddressAnswers& a : answers) {
    if (a.address == address) return &a;
  }
  return nullptr;
}

}  // namespace standora
