// The audio forms compiled once for board family 3: its audio filter, capture pin, ring and timer.
#include "driver/families/f3/audio/audio_family.h"
#include "driver/forms/audio/audio_forms_instance.h"

OSTREL_AUDIO_FORMS(family3::AudioFamily);
