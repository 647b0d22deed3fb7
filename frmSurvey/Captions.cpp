/*
 * Passes Captions' count formatting on to the shared Integer formatter.
 */
#include "Captions.h"

#include "Numbers.h"

namespace quillomar::surveywin {

QString Captions::Number(uint64_t aCount) {
    return Integer(aCount);
}

}  // namespace quillomar::surveywin
