<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="ISO-8859-1">
<title>Timer</title>
<style> #countdown { font-size: 120px; font-family: Arial, Helvetica, sans-serif; text-align: center; margin-top: 80px; } </style>
</head>
<body>
<div id="countdown">20s </div>
<script>
  var remaining = 20;
  var timer = setInterval(function () {
    remaining -= 1;
    document.getElementById("countdown").textContent = remaining + "s ";
    if (remaining <= 0) {
      clearInterval(timer);
      window.location.href = "/form";
    }
  }, 1000);
</script>
</body>
</html>
