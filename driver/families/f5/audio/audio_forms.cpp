// The audio forms compiled once for board family 5: its audio filter, capture pin, ring and timer.
#include "driver/families/f5/audio/audio_family.h"
#include "driver/forms/audio/audio_forms_instance.h"

OSTREL_AUDIO_FORMS(family5::AudioFamily);
