// Spoken samples from espeak-ng.
#pragma once

#include <string>
#include <vector>

// Mono samples in -1..1 and their rate; false when espeak-ng cannot start or speak.
bool SpeakText(const std::string& text, std::vector<float>* samples, int* rate);
