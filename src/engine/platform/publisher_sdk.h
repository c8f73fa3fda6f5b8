// Stand-in for the publisher's advertising and analytics SDK: no network, it records that its
// set-up ran and logs one line.
#pragma once

namespace hh::publisher_sdk {

void init();
int initCount();  // how often init() ran in this process

}  // namespace hh::publisher_sdk
