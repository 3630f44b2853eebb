// The usage report: once per process, after the first drawn frame, a short
// description of the machine and the game sent to a usage service. Nothing
// is sent unless the game's header block asks for it and the game names the
// service's address (key "Endpoint" of section "Usage" in its options.ini,
// an https:// address); no address is built in.
#pragma once
#include <string>

// The report text of this machine and game.
std::string UsageReport_Text();
// The request's address for a report text: the endpoint, "/pingback?data=",
// the compressed, Base64 and percent-encoded text, "&validate=" and two check
// bytes picked by draw (0 to 11).
std::string UsageReport_Address(const std::string& endpoint, const std::string& text, int draw);
// Percent-encodes every byte but letters, digits and "-_.~".
std::string URLEncode(const std::string& text);
