/*
 * Claims the shared registry slot on Awake unless another holder has it.
 */
#include "flow/ReferansHolder.h"

void ReferansHolder::Awake() {
    if (!instance.get()) instance = this;
}
