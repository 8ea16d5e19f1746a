// The audio forms compiled once for board family 6: its audio filter, capture pin, ring and timer.
#include "driver/families/f6/audio/audio_family.h"
#include "driver/forms/audio/audio_forms_instance.h"

OSTREL_AUDIO_FORMS(family6::AudioFamily);
