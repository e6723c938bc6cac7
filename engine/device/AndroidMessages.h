#pragma once
// Messages from the Android side to a scene object: the Java code names an object, a method and
// one string argument. As the engine does it, the message is queued from whatever thread sent
// it and delivered on the main thread during a later frame, to every live component of the
// first active object of that name that has a method of that name.
#include <string>

namespace engine {

// Implemented by components that take messages from the Android side.
class AndroidMessageReceiver {
 public:
  virtual ~AndroidMessageReceiver() = default;
  // Runs the named method with the argument; false when the component has no such method.
  virtual bool ReceiveAndroidMessage(const std::string& method, const std::string& param) = 0;
};

class AndroidMessages {
 public:
  // Any thread. A message that finds no object or no receiving method is logged as a warning and
  // dropped.
  static void Send(std::string objectName, std::string method, std::string param);
};

}  // namespace engine
