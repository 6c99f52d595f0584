<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="ISO-8859-1">
<title>Listening</title>
<style>
  body { font-family: Arial, Helvetica, sans-serif; max-width: 700px; margin: auto; }
  #countdown { font-size: 40px; text-align: right; }
  .footer { margin-top: 40px; color: #888; text-align: center; }
</style>
</head>
<body>
<div id="countdown">20s </div>
<h1>Listening</h1>
<h3>Question 1</h3>
<p>Questions Body</p>
<p>Please select the right answer</p>
<form>
  <label><input type="radio" name="answer" value="a"> a. answer</label><br>
  <label><input type="radio" name="answer" value="b"> b. answer</label><br>
  <label><input type="radio" name="answer" value="c"> c. answer</label><br>
  <label><input type="radio" name="answer" value="d"> d. answer</label><br>
</form>
<div class="footer">Powered by Olvenra</div>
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
