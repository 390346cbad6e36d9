// Kinds of message boxes, shared by the controller and the Qt layer.
#pragma once

namespace korvo {

enum class MsgButtons { Ok, OkCancel, YesNo, RetryCancel };
enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgAnswer { Ok, Cancel, Yes, No, Retry };

}  // namespace korvo
