#pragma once
// The weather update: the current weather and tomorrow's forecast for one location, from
// OpenWeatherMap (XML) or AccuWeather (JSON; without the station's own key through the
// hosted weather proxy), stored as "Temp/weather.ini" for the weather macros. One worker
// thread per update; the old file stays until a new one is whole.
//
//   vc::StartWeatherUpdate("weather London,GB", [] { /* failed twice */ });
#include <QString>
#include <functional>

namespace vc {

using TWeatherErrorNotify = std::function<void()>;

// Reads the settings now (on the caller's thread) and starts the update. AOnError runs on
// the main thread when both attempts failed. False when no thread could be started.
bool StartWeatherUpdate(const QString &ACommand, TWeatherErrorNotify AOnError);
// The pause before the second attempt (10000 ms; tests shorten it).
void SetWeatherRetryDelayMS(int AMS);

// Number texts as the weather file holds them (the source read with a full stop); empty
// when the source is not a number.
// Source x factor, no decimals, halves away from zero.
QString ScaleNumberText(const QString &ASource, double AFactor);
// Kelvin to whole degrees Celsius, or Fahrenheit with AFahrenheit; halves to even.
QString KelvinToText(const QString &ASource, bool AFahrenheit);
QString FahrenheitToCelsiusText(const QString &ASource);

} // namespace vc
